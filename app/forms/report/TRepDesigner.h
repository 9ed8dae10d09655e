#pragma once
// The template designer: a modal editor of a template's bands and objects with a property
// table and a live preview. It works on a copy; "Uložiť" writes the copy to the template file
// and hands it back to the caller.
#include <QDialog>
#include <functional>
#include <vector>

#include "app/core/report/prepared_report.h"
#include "app/core/report/report_template.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace morvane::forms {

class PageView;

class TRepDesigner : public QDialog {
    Q_OBJECT
public:
    using PrepareFn = std::function<report::PreparedReport(const report::ReportTemplate&)>;
    TRepDesigner(report::ReportTemplate& tmpl, QString file, PrepareFn prepare, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return tree_; }
    QTableWidget* properties() const { return props_; }
    QLabel* status() const { return status_; }
    const report::ReportTemplate& working() const { return work_; }
    const report::PreparedReport& previewReport() const { return preview_; }

    // Selection: -1/-1 = the report and its page, band b / -1, band b / object o.
    void select(int band, int object);
    // Sets a property of the selected node, by the name and value the template file gives it
    // ("size", "align" and "center"); false when refused.
    bool setProperty(const QString& name, const QString& value);
    void addBand(report::Band::Type type);
    void addObject(report::ReportObject::Kind kind);
    void removeSelected();
    bool save();

private:
    struct Prop {
        QString name;                      // as the template file writes it
        QString label;                     // as the property table shows it
        // The values it takes, where they are a choice: as the file writes them, as shown.
        QList<std::pair<QString, QString>> choices;
        std::function<QString()> get;
        std::function<bool(const QString&)> set;
    };
    std::vector<Prop> propsOf(int band, int object);
    static QString shownValue(const Prop& p, const QString& value);
    // The file's value of a property of the selected node from the text the table shows.
    QString fileValue(const QString& name, const QString& shown);
    void rebuildTree();
    void fillProperties();
    void refreshPreview();

    report::ReportTemplate& original_;
    report::ReportTemplate work_;
    QString file_;
    PrepareFn prepare_;
    report::PreparedReport preview_;
    int band_ = -1, object_ = -1;
    bool filling_ = false;
    QTreeWidget* tree_;
    QTableWidget* props_;
    PageView* view_;
    QLabel* status_;
    QComboBox* bandType_;
};

}  // namespace morvane::forms
