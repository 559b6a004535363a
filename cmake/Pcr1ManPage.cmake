# A man page from a tool's own --help (run with -P): TOOL, NAME, VERSION, OUT (.1.gz).
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help ERROR_VARIABLE help RESULT_VARIABLE rc
    TIMEOUT 30)
if(NOT rc EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${NAME} --help falhou (${rc}): ${help}")
endif()
# roff: backslashes doubled, a line starting with a dot or quote protected.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
string(REGEX MATCH "^[^\n]*" first "${help}")
set(summary "ferramenta da estação do ponto de controle da rastreabilidade #1")
string(TOUPPER "${NAME}" upper)
file(WRITE ${OUT}.tmp
    ".TH ${upper} 1 \"\" \"pcr1 ${VERSION}\" \"Ferramentas da estação pcr1\"\n"
    ".SH NOME\n${NAME} \\- ${summary}\n"
    ".SH USO E OPÇÕES\n.nf\n${help}\n.fi\n"
    ".SH VERSÃO\n${NAME} --version mostra a versão (${VERSION}).\n"
    ".SH VEJA TAMBÉM\n/usr/share/doc/pcr1/README.md\n")
execute_process(COMMAND gzip -9nc ${OUT}.tmp OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
file(REMOVE ${OUT}.tmp)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip falhou em ${OUT}")
endif()
