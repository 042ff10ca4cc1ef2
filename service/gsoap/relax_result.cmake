# The peer's response carries its result as the response element's single
# child; its name is the peer's business. soapcpp2 matches the child by the
# name "return", so reading is relaxed to accept any name there.
# Usage: cmake -DFILE=<generated C.cpp> -P relax_result.cmake
file(READ "${FILE}" text)
string(REPLACE "(soap, \"return\", &a->return_," "(soap, NULL, &a->return_," text "${text}")
file(WRITE "${FILE}" "${text}")
