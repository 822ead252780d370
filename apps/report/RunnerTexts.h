#pragma once

#include <QString>

// The runner speaks the system's language, as command-line programs do: Portuguese under a
// Portuguese locale, English otherwise (valto::ui::messageLanguage). Its texts are written in
// English in the code, and that text is the key of its Portuguese one.
namespace valto::app {

// The text in the runner's language; a text the table lacks stays as written.
QString msg(const char* english);
bool speaksPortuguese();

} // namespace valto::app
