#pragma once
// A line edit for an amount: only a number in the user's form with at most `decimals` places
// can be typed (the decimal mark may be a comma or a point), shown without thousands
// separators so what is shown can be typed again.
#include <QLineEdit>
#include <optional>

#include "app/core/amounts/money.h"

namespace morvane::forms {

class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    MoneyEdit(int decimals, bool negative, QWidget* parent = nullptr);
    void setMoney(amounts::Money value);
    // The typed amount; nullopt when the edit holds no number.
    std::optional<amounts::Money> money() const;
    int decimals() const { return decimals_; }

private:
    int decimals_;
};

}  // namespace morvane::forms
