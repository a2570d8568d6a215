// A stand-in's header.
#pragma once
