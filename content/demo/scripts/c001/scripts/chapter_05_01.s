; 冬の特別編 (1/1): event 1's opening chapter, open to every player. Chapter
; 5 of title 1, ticket 501; its end opens chapter 7, the event's second.

    MENU 3
    BP "冬の特別編"
    DRB 4, 0, 0, 0              ; the town at night, from black
    BI 1, 0, 40
    MSGWIN -1
    GWAIT
    TEXT "ヴェルモンに、初めての雪が降った。"
    PF
    DRC 1, 1, 8
    GWAIT
    NP "アレン"
    TEXT "灯台まで、一緒に歩かない？"
    PF
    NP ""
    MSGWIN -2
    ERC -1, 8
    BO 1, 0, 30
    GWAIT
    END
