#pragma once

#include <QString>

#include <vector>

namespace valto::ui {

// The steps a run without a user plays on a dialog, as the runner's --answer takes them:
// "search=ana;field=Nome;op=Igual;row=2;mark=1,3;sort=2;all;none;invert;active;inactive;ok".
// Steps are separated by ';' (empty ones skipped) and trimmed; a step's value is everything
// after its first '='. The script is read whole before the dialog is touched, so a mistake
// anywhere is refused first; what follows "ok" or "cancel" is never played and not read.
struct AnswerStep {
    enum class Kind { Search, Field, Operator, Row, Mark, Sort, All, None, Invert, Active, Inactive, Ok, Cancel };
    Kind kind = Kind::Cancel;
    QString text;          // Search, Field, Operator: as written (a search keeps its spaces)
    std::vector<int> rows; // Row, Mark: the rows, from 1; Sort: the one column, from 1
};

// Throws valto::EInvalidArgument naming the step that cannot be played.
std::vector<AnswerStep> parseAnswerScript(const QString& script);

} // namespace valto::ui
