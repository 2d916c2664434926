; 第3話 灯台 (1/1): the lighthouse. Chapter 6 of title 1 has two routes
; (tickets 601 and 611), both opened by chapter 3; a ticket's script is named
; by its place in the route, so both play this file.

    MENU 3
    BP "第3話 灯台"
    DRB 4, 0, 0, 0
    BI 1, 0, 40
    MSGWIN -1
    GWAIT
    DRC 1, 1, 8
    GWAIT
    NP "アレン"
    TEXT "この灯台には、古い約束が眠ってる。"
    PF
    NP ""
    MSGWIN -2
    ERC -1, 8
    BO 1, 0, 30
    GWAIT
    END
