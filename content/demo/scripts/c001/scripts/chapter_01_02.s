; プロローグ (2/2): the crossing. Chapter 1 of title 1, ticket 102; its end
; opens the characters' stories.

    MENU 3
    BP "プロローグ"
    DRB 4, 0, 0, 0              ; night on the sea, from black
    BI 1, 0, 40
    MSGWIN -1
    GWAIT
    TEXT "夜の船は、静かに港を目指している。"
    TEXT "明日の朝には、あの町に着く。"
    PF
    TEXT "誰と出会うのだろう。"
    PF
    MSGWIN -2
    BO 1, 0, 30
    GWAIT
    END
