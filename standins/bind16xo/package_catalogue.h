// The package catalogue, <home>/.hyvstandin/packages: one line per bound package.
//
//   location=L collection=C package=P owner=O host=H resourcerelease=V
//   stringdelimiter=V decimaldelimiter=V decimalprecision=V isolationlevel=V
//   dynamicsections=V defaultchar=V grantexecute=A boundby=U
//
// on one line, fields separated by one blank (no value holds a blank). A package is
// known by its location, collection and package name. grantexecute is empty when no
// execute authority was granted; owner is the package owner of the DEFAULT request, or
// the session's user when it named none; boundby is the session's user.
//
// Updates replace the file by rename under standinFileLock(); any thread may call.
#pragma once
#include "bind_command.h"
#include "server_messages.h"

// Records the BIND request bind with the options of its DEFAULT request defaults for
// userId. Action ADD refuses a package that is already in the catalogue
// (hyvMfPackageExists); REPLACE replaces its line, or adds one. A catalogue that cannot
// be read or written, or holds a malformed line, refuses with hyvMfCatalogueUnusable.
bool recordBoundPackage(const char* home, const BindCommand& defaults, const BindCommand& bind,
                        const char* userId, Refusal& refusal);
