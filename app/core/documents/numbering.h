#pragma once
// The number proposed for a new document, derived from the numbers of the last two documents
// of the list: the run of digits where they differ is counted up, keeping its width.
#include <QString>

namespace documents {

struct NumberProposal {
    QString number;    // "?" when no number can be proposed
    QString message;   // information for the user, empty when there is nothing to say
};

// `count` documents are in the list; `last` and `previous` are the numbers of the last two.
// A number longer than `width` characters (the stored number's width) is not proposed: it
// could not be stored whole, so the user numbers the document.
NumberProposal ProposeNextNumber(int count, const QString& last, const QString& previous, int width);

}  // namespace documents
