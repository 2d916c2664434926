; 第2話 約束 (1/1): the promised day on the hill. Chapter 3 of title 1,
; ticket 301; its end grants still 2.

    MENU 3
    BP "第2話 約束"
    DRB 3, 0, 0, 0              ; the park on the hill, from black
    BI 1, 0, 40
    MSGWIN -1
    GWAIT
    DRC 1, 1, 8
    GWAIT
    NP "アレン"
    TEXT "来てくれたんだね、%%NM%%。"
    PF
    TEXT "ここから見る港が、いちばん好きなんだ。"
    PF
    NP ""
    MSGWIN -2
    ERC -1, 8
    BO 1, 0, 30
    GWAIT
    END
