; 第1話 出会い (1/3): the morning the reader arrives in Velmont and meets
; Allen, who asks to be called Ren. Chapter 2 of title 1, ticket 201. The
; greeting follows the hour of the reader's clock; the reader's answer is
; kept in U flag 20 (1 told the name, 2 only nodded).
; Play it with
;   velmont-tool run c001/scripts/chapter_02_01.bin --content <local root> --tap-on-wait --choose 0

    MENU 3                      ; the settings button and the auto-play button
    BP "第1話 出会い"
    DRB 2, 0, 0, 0              ; the harbour street, from black
    BI 1, 0, 40
    BGMON 1, 0                  ; the morning tune
    MSGWIN -1
    GWAIT

    TEXT "船を降りると、潮の香りがした。"
    TEXT "石畳の坂道が、港から丘の上へ"
    TEXT "まっすぐに延びている。"
    PF
    TEXT "ここがヴェルモン。"
    TEXT "今日から、わたしが暮らす町。"
    PF

    SEON 2, 0                   ; a knock: someone taps on a shop window
    WAIT 20, 1
    DRC 1, 1, 8                 ; Allen in the centre, fading in
    GWAIT
    NP "？？？"
    TEXT "……そこの人、迷ってる？"
    PF
    EXP 2, 1                    ; he smiles
    CALENDAR 4                  ; the hour decides the greeting
    PUSH 12
    LT
    IF afternoon
    TEXT "おはよう。朝の船で来たんだね。"
    GOTO greeted
afternoon:
    TEXT "こんにちは。港は初めて？"
greeted:
    TEXT "ぼくはアレン。みんなはレンって呼ぶ。"
    PF

    NP ""
    TEXT2 "（名前を聞かれている……）"
    PF
    SELECT 1, "どうする？"
    PUSH1
    SELECT_SET tell, 0, "名前を教える"
    PUSH1
    SELECT_SET nod, 0, "会釈だけする"
    SELECT_EXEC
tell:
    PUSH 1
    SET 0, 20
    NP "%%NM%%"
    TEXT "%%NM%%です。よろしくお願いします。"
    PF
    NP "レン"
    EXP 6, 1                    ; a little red
    TEXT "%%NM%%さん、か。いい名前だね。"
    PF
    GOTO walk
nod:
    PUSH 2
    SET 0, 20
    NP "レン"
    EXP 3, 1
    TEXT "ふふ、用心深いな。"
    TEXT "名前は、また今度でいいよ。"
    PF

walk:
    VIB 0, 1                    ; the ship's horn, felt in the pocket
    SEON 3, 1                   ; the harbour bell, kept ringing
    NP "レン"
    EXP 2, 1
    TEXT "あの鐘は、昼の船の合図。"
    TEXT "町を案内するよ。ついてきて。"
    PF
    SEOFF
    PF2
    MSGWIN -2
    ERC 1, 8
    BO 1, 0, 30
    GWAIT
    BGMOFF 30
    WAIT 20, 0
    END
