.mask 0x5A
.header 1, 2, 3
start:
    SELECT 2, "どうする？", "二行目"
    PUSHU 3
    PUSH 2
    GE
    SELECT_SET go, 0, "行く"
    PUSH1
    SELECT_SET start, 1, "戻る"
    SELECT_EXEC
go: MAPSEL 1, "map"
    PUSH1
    MAPSEL_SET done, 4, 0, "park"
    MAPSEL_EXEC
done:
    SELECT3 0
    PUSH1
    SELECT3_SET fin, 0, 6, "1", "2", "3", "4", "5", "6"
    SELECT3_EXEC
fin: END255
