// A test header.
#pragma once
