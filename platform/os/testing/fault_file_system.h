// A file-system table for tests that keeps, beside the real files it works on, what a
// disk would still hold after a power cut, and can cut the power.
//
// It passes every operation to the POSIX table and remembers, per file, the bytes the
// file held at its last sync (a file that existed before the double first saw it counts
// as synced), and per directory, what each name changed since the directory's last sync
// stood for then. osFaultPowerCut puts the files on disk back to that state: bytes
// written since a file's last sync are lost, a file created since its directory's last
// sync disappears, a name renamed over, swapped or removed since then stands again for the file
// it named at that sync (with that file's synced bytes). The double then is dead, as the
// machine is: every operation but close fails with EIO.
//
// Paths are taken as given: the code under test and the test must name a file by one
// spelling (absolute, without "." or ".." parts). Only what passes through the table is
// modelled. Test-only; one thread at a time.
#pragma once

#include "os/file_system.h"

struct OsFaultFileSystem;

OsFaultFileSystem* osFaultCreate();
void osFaultFree(OsFaultFileSystem* fault);
// The table to hand to the code under test; valid until osFaultFree.
const OsFileSystem* osFaultTable(OsFaultFileSystem* fault);
// Cuts the power now.
void osFaultPowerCut(OsFaultFileSystem* fault);
// Cuts the power at the n-th operation from now (close is not counted): that operation
// and all later ones fail with EIO, as if the machine went down before it. 0 disarms.
void osFaultCutAt(OsFaultFileSystem* fault, long n);
// True once the power was cut.
bool osFaultWasCut(const OsFaultFileSystem* fault);
