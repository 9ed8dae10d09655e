#pragma once
// The document a cash-register sale is for is held from the moment the sale form opens until it
// closes: read afresh from disk under its row lock, so no other user can change or delete it
// while its amount may be on the way to the register. Just before the register is called the
// held row is compared with the file once more; a document gone or changed by any means is
// never sold.
#include <QString>

namespace morvane::dataset { class Table; }
namespace morvane::utils { class Dialogs; }

namespace morvane::sale {

// Takes the current Dok row: its row lock, and its values as they are on disk now. A row
// another user is editing gets the edit lock warning, one deleted meanwhile the text of a
// document gone, any other failure its own text; then nothing is held and false is returned.
bool HoldDocument(dataset::Table& dok, utils::Dialogs& dialogs);
// Lets the row go (when the sale did not already save it).
void ReleaseDocument(dataset::Table& dok);

enum class HeldState { Held, NotHeld, Gone, Changed };
// Whether the held row is still on disk exactly as it was taken.
HeldState CheckHeldDocument(const dataset::Table& dok);
// What the user is told when a sale is refused for `state` of document `cislo`.
QString HeldStateText(HeldState state, const QString& cislo);

}  // namespace morvane::sale
