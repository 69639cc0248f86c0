# cmake -DGROFF=… -DOUTPUT=… -DPAGE=… -DSECTION=… -P render_manual.cmake: renders the manual
# page with a section of its own after it, as plain text with "\r\n" line ends.
execute_process(COMMAND ${GROFF} -man -rHY=0 -Tascii -P-c -P-b -P-u -P-o ${PAGE} ${SECTION}
  OUTPUT_VARIABLE text
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE} and ${SECTION}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
