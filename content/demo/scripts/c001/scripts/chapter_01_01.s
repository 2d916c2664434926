; プロローグ (1/2): the letter that brings the reader to Velmont. Chapter 1
; of title 1, ticket 101.

    MENU 3
    BP "プロローグ"
    DRB 1, 0, 0, 0              ; the room, from black
    BI 1, 0, 40
    MSGWIN -1
    GWAIT
    TEXT "机の上に、一通の手紙が届いていた。"
    TEXT "差出人は、海の向こうの町ヴェルモン。"
    PF
    TEXT "「あなたを、この町に招待します」"
    PF
    MSGWIN -2
    BO 1, 0, 30
    GWAIT
    END
