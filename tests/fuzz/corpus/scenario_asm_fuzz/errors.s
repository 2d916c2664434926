FROB 1
WAIT 300
GOTO nowhere
TEXT "unterminated
