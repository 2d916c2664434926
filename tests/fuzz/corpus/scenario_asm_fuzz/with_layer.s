.header 2
    NP "ユウ"
    TEXT "%C3赤い%W5文字%w0と%F3"
    TEXT "%+small line"
    GWAIT
    PF
    END
