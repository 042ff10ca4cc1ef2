// "Terminar sessão" on the service as well: a short request of this service's own, beside the
// two interfaces, that ends the session the client holds there. A service that does not know
// it, or cannot be reached, changes nothing: the client forgets its session all the same.
#pragma once

#include <QString>

// Where the request goes: beside the data interface, under the same site folder.
QString sessionEndUrl();

// Asks the service to end the session (its failure is ignored), then forgets the cookie.
void endServiceSession();
