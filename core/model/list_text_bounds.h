#pragma once
// Whether the texts of a test or a folder fit the test list: a text longer than a keyed string holds
// would make the whole list unsaveable, so the places where such texts are made refuse them by name.
#include <string>

namespace nv {

class TCustomTest;
struct TFolderRec;

// The first text of the test (its common texts, then its method's parameters) too long for the list,
// named with its length and the bound; empty when every text fits.
std::string TestTextRefusal(TCustomTest& test);
// The same for a folder's name, comment and report file names.
std::string FolderTextRefusal(const TFolderRec& folder);

}  // namespace nv
