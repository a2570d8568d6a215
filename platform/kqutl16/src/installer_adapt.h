// The installer table's side of installer_variant.h: after the table is bound, the
// entries that the bound installer's family needs adapted are replaced by adapters that
// call the originals (kept here). Called by the table's binding only.
#pragma once
#include "kqutl16/installer.h"

namespace kqutl16 {
void adaptInstallerTable(InstallerApi& table);
}  // namespace kqutl16
