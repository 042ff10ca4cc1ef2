// Shared SOAP header and fault serializers for both stub sets (soapcpp2 -penv).
// Intentionally empty.
