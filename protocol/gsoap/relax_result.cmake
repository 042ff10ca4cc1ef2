# The peer's response carries its result as the response element's single
# child; its name is the peer's business. soapcpp2 matches that child by the
# name "return"; where the response has no other member, reading is relaxed to
# accept any name but rpc:result, the element by which a SOAP 1.2 peer names its
# result (orvela_result_tag skips it). Responses with several members keep
# matching by name and ignore rpc:result as an unknown element.
# Usage: cmake -DFILE=<generated C.cpp> -P relax_result.cmake
cmake_minimum_required(VERSION 3.25)

function(relax needle replacement)
  set(out "")
  string(LENGTH "${needle}" length)
  string(FIND "${text}" "${needle}" at)
  while(NOT at EQUAL -1)
    string(SUBSTRING "${text}" 0 ${at} before)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${text}" ${after} -1 text)
    # The reading function starts at the last SOAP_FMAC3 before the match; its
    # members each have one soap_flag_ counter.
    string(FIND "${before}" "SOAP_FMAC3 " start REVERSE)
    string(SUBSTRING "${before}" ${start} -1 function)
    string(REGEX MATCHALL "size_t soap_flag_" flags "${function}")
    list(LENGTH flags count)
    if(count EQUAL 1)
      string(APPEND out "${before}${replacement}")
    else()
      string(APPEND out "${before}${needle}")
    endif()
    string(FIND "${text}" "${needle}" at)
  endwhile()
  set(text "${out}${text}" PARENT_SCOPE)
endfunction()

file(READ "${FILE}" text)
relax("(soap, \"return\", &a->return_," "(soap, orvela_result_tag(soap), &a->return_,")
relax("a->return_.soap_in(soap, \"return\"," "a->return_.soap_in(soap, orvela_result_tag(soap),")
file(WRITE "${FILE}" "struct soap;\nconst char *orvela_result_tag(struct soap *soap);\n${text}")
