#pragma once

#include <QString>

// What the settings window's about page tells: the program, its version and the commit it was
// built from, and the libraries and fonts it runs on with their versions and licences.
namespace AboutText {

// "Kestrel  バージョン 2.0.1  (ビルド 1a2b3c4d5e)"
QString programLine();
// One line per library: name, version in use, licence. libcurl, loaded at the first transfer, is
// not loaded for it: until then its line shows the version the program was built with.
QString librariesText();
// The program's own licence terms ("Kestrel License.txt" beside the program, when there is one),
// then the libraries.
QString licenceText(const QString &ownTerms);

} // namespace AboutText
