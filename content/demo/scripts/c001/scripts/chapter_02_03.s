; 第1話 出会い (3/3): the evening at the harbour, where Ren tells the reader
; about the promise that gives the town its name, and Kai, the lighthouse
; keeper, looks on. Ticket 203. The question's answer (U flag 24) and the
; subroutine `heart` (U flag 30, a score of what the reader said) decide
; Ren's last words. Play it with
;   velmont-tool run c001/scripts/chapter_02_03.bin --content <local root> --tap-on-wait --choose 1

    MENU 3
    DRB 4, 5, 0, 0              ; the harbour at night
    WI 1, 0, 30                 ; out of the white of the afternoon
    BGMON 2, 0                  ; the evening tune
    MSGWIN -1
    GWAIT
    SEON 4, 1                   ; the wind off the sea

    TEXT "日が沈むと、港に灯がともった。"
    TEXT "丘の上の灯台が、ゆっくり回っている。"
    PF
    DRC 1, 1, 8
    GWAIT
    NP "レン"
    EXP 2, 1
    TEXT "この町の名前、由来を知ってる？"
    PF
    TEXT "昔、船乗りと灯台守の娘が"
    TEXT "「必ず帰る」と約束したんだって。"
    TEXT "ヴェルモンは、その約束の言葉。"
    PF
    SEOFF

    DRC 3, 2, 1                 ; Kai comes down from the lighthouse
    GWAIT
    NP "カイ"
    EXP 9, 2
    TEXT "レン、また観光案内か？"
    PF
    NP "レン"
    EXP 3, 1
    TEXT "カイ……邪魔しないでよ。"
    PF
    NP "カイ"
    TEXT "はは。灯台に戻る。ごゆっくり。"
    PF
    ERC 2, 8
    GWAIT

    NP "レン"
    EXP 2, 1
    TEXT "……ねえ。"
    TEXT "明日も、会えるかな。"
    PF
    SELECT3 1, "レンが本当に言いたかったことは？"
    PUSH1
    SELECT3_SET q_again, 0, 1, "また会いたい"
    PUSH1
    SELECT3_SET q_town, 0, 2, "この町を", "好きになってほしい"
    PUSH1
    SELECT3_SET q_promise, 0, 3, "約束を", "してほしい", "あの話のように"
    SELECT3_EXEC
q_again:
    PUSH 1
    GOTO answered
q_town:
    PUSH 2
    GOTO answered
q_promise:
    PUSH 3
answered:
    SET 0, 24
    CALL heart

    PUSHU 30
    PUSH 5
    GE
    IF gentle
    NP "レン"
    EXP 6, 1                    ; red to the ears
    TEXT "……うん。約束しよう。"
    TEXT "明日、あの鐘が鳴ったら。"
    PF
    GOTO farewell
gentle:
    NP "レン"
    EXP 2, 1
    TEXT "ありがとう。また明日、港で。"
    PF

farewell:
    NP ""
    TEXT "約束の町で、わたしの物語が"
    TEXT "静かに始まった。"
    PF
    MSGWIN -2
    ERC -1, 0                   ; everyone at once, textures freed
    ERB 1
    BGMOFF 60
    BO 1, 0, 60
    GWAIT
    ENDING
    END255                      ; never reached: a guard behind the ending

; heart: U flag 30 = a score of the answer in U flag 24 (0..7), computed with
; the whole range of expressions so that every one of them is played.
heart:
    PUSHU 24                    ; a = answer 1..3
    PUSH 2
    MUL                         ; 2a
    PUSH 1
    PLUS                        ; 2a + 1
    PUSH 3
    MINUS                       ; 2a - 2
    PUSH 2
    DIV                         ; a - 1
    PUSH 4
    MOD                         ; (a - 1) mod 4
    PUSH 1
    SHL                         ; doubled
    PUSH 1
    SHR                         ; halved again
    PUSH 0x0F
    AND
    PUSH 0x10
    OR
    PUSH 0x10
    XOR                         ; back to a - 1
    PUSH 1
    PLUS                        ; a
    PUSH 0
    MAX
    PUSH 3
    MIN                         ; a within 1..3
    NEG
    ABS                         ; still a
    PUSH 2
    MUL
    PUSH 1
    PLUS                        ; 2a + 1: 3, 5 or 7
    SET 0, 30
    PUSHU 30
    PUSH 7
    EQ
    PUSHU 30
    PUSH 3
    NE
    LAND
    PUSHU 30
    PUSH 0
    GT
    LOR
    PUSHU 30
    PUSH 8
    LE
    LAND
    BOOL                        ; 1: the score is in range
    NOT
    NOT
    BNOT
    BNOT
    PUSH0
    PUSHNIL
    PLUS
    PLUS                        ; still 1
    IF heart_done               ; (never 0)
    PUSHU 30
    PUSH 1
    GE
    IF heart_done
heart_done:
    RET
