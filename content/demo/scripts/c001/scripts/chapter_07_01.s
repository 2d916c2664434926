; 冬の特別編 後編 (1/1): event 1's closing chapter. Chapter 7 of title 1,
; ticket 701; it opens when chapter 5 is finished.

    MENU 3
    BP "冬の特別編 後編"
    DRB 4, 0, 0, 0
    BI 1, 0, 40
    MSGWIN -1
    GWAIT
    DRC 1, 1, 8
    GWAIT
    NP "アレン"
    TEXT "雪の夜の灯台が、いちばんきれいなんだ。"
    PF
    NP ""
    MSGWIN -2
    ERC -1, 8
    BO 1, 0, 30
    GWAIT
    END
