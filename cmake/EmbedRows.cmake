# cmake -DIN=rows-file -DOUT=source -DSYMBOL=name -P EmbedRows.cmake: a C++ source that holds the
# view rows of IN as the character array SYMBOL, so a skin's rows are compiled into the program.
file(READ "${IN}" text)
string(FIND "${text}" ")mirovel_rows\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the text that ends the embedded rows")
endif()
file(WRITE "${OUT}.part" "// Generated from ${IN}; edit that file instead.\nextern const char ${SYMBOL}[];\nconst char ${SYMBOL}[] = R\"mirovel_rows(${text})mirovel_rows\";\n")
file(RENAME "${OUT}.part" "${OUT}")
