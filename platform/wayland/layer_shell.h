#pragma once
// The layer-shell bindings have an argument called `namespace`, a C++ keyword.
#define namespace namespace_
#include "layer-shell-client.h"
#undef namespace
