// The runtime library refers to a global namespaces table; every proxy and
// service sets its own table, so the global one stays empty.
#include "stdsoap2.h"

struct Namespace namespaces[] = {{nullptr, nullptr, nullptr, nullptr}};
