; a page of text with the window escapes
    NP "ユウ"
    TEXT "こんにちは、%%NM%%さん。%C3赤%C0と%W5ゆっくり"
    TEXT2 "%f12 and %F3 %+small"
    PF
    PF2
    MSGWIN -1
    END
