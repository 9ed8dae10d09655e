#include "app/forms/dialogs/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace morvane::forms {

namespace {

// The packaged Slovak translation still names the standard buttons ("Zrušiť", "Uložiť",
// "Áno" ...) under the context they had in Qt 5's first releases, while Qt 6 asks for them
// under "QPlatformTheme"; without this bridge every file, print and colour dialog would keep
// an English "Cancel".
class StandardButtonBridge : public QTranslator {
public:
    StandardButtonBridge(const QTranslator& slovak, QObject* parent) : QTranslator(parent), slovak_(slovak) {}
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
        if (qstrcmp(context, "QPlatformTheme") != 0) return QString();
        return slovak_.translate("QDialogButtonBox", source, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator& slovak_;
};

}  // namespace

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool NahrajPrekladQt() {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    auto* slovak = new QTranslator(app);
    if (!slovak->load(QString::fromLatin1(kQtTranslation), QtTranslationsFolder())) {
        delete slovak;
        return false;
    }
    QCoreApplication::installTranslator(slovak);
    QCoreApplication::installTranslator(new StandardButtonBridge(*slovak, app));
    return true;
}

}  // namespace morvane::forms
