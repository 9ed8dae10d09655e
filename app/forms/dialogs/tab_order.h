#pragma once
// Tab moves through a form in the order its layout shows the controls: top to bottom, and left
// to right within a row, whatever order the form created them in.
class QWidget;

namespace morvane::forms {

// Orders the Tab chain of the controls in `form`'s layout (nested layouts and containers such
// as group boxes and the Save/Back frame included) by their place in it: a grid by rows, then
// columns; other layouts in their own order.
void TabInLayoutOrder(QWidget* form);

}  // namespace morvane::forms
