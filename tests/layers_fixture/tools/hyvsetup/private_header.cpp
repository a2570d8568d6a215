// The tool reaching into the setup library's own folders (refused) beside its interface
// (allowed).
#include "common/text.h"
#include "hyvsetup/api.h"
