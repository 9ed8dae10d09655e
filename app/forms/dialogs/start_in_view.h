#pragma once
// Fields that show a chosen name (a customer, an account, a catalogue item, a filter) keep the
// start of a long name in view, the part that tells one from another, also while they have
// the focus; a line edit would otherwise scroll to the end of its text.
class QLineEdit;

namespace morvane::forms {

// From now on `field` shows the start of every text it is given.
void KeepStartInView(QLineEdit* field);

}  // namespace morvane::forms
