    PUSH 10
    SET 0, 1
loop:
    PUSHU 1
    PUSH 1
    MINUS
    SET 0, 1
    PUSHU 1
    IF out
    CALL sub
    GOTO loop
out:
    DRB 3, 1, 0, 0
    DRC 2, 0, 1
    EXP 4, 0
    ERC -1, 0
    BGMON 0, 0
    SEON 1, 1
    SEOFF
    BGMOFF 30
    VIB 0, 3
    WAIT 30, 1
    WAIT 0, 0
    FLASH 200, 1, -1, 0, 0, 0
    SPOT 3, 1, 2, 4, 5
    EVENT 1, 2, 3, 4, 5, 6
    CUTIN 2
    GWAIT
    MENU 3
    RAND 5
    CALENDAR 7
    .byte 3, 0x90
    SAVE
sub:
    RET
