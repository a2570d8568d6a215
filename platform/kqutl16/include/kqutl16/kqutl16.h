// The utility library libkqutl16.so: everything at once.
#pragma once
#include "kqutl16/export.h"
#include "kqutl16/ram.h"
#include "kqutl16/installer.h"
#include "kqutl16/profile.h"
#include "kqutl16/files.h"
#include "kqutl16/mds.h"
#include "kqutl16/object.h"
#include "kqutl16/errors.h"
#include "kqutl16/parser.h"
#include "kqutl16/text.h"
#include "kqutl16/classes.h"
