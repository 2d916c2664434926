; 第1話 出会い (2/3): the afternoon in the park with Aoi, Ren's oldest
; friend, looking for the key Ren dropped. Ticket 202. The map choice picks
; where to look (U flag 21), the confirmed choice whether to tell Aoi the
; truth (U flag 23). Ends at a save point. Play it with
;   velmont-tool run c001/scripts/chapter_02_02.bin --content <local root> --tap-on-wait \
;       --choose 0 --choose 0

    MENU 3
    EVENT 0                     ; no event of the story map here
    SAVETAG 202
    BROWSE "park"
    DRB 3, 8, 0, 0              ; the park, cross-fading in
    BGMON 1, 0
    MSGWIN -1
    GWAIT
    DRC 1, 0, 8                 ; Ren on the left
    DRC 2, 2, 8                 ; Aoi on the right
    GWAIT

    NP "アオイ"
    EXP 2, 2
    TEXT "レン、また鍵を落としたの？"
    TEXT "これで今月三回目だよ。"
    PF
    NP "レン"
    EXP 3, 0
    TEXT "……四回目。"
    PF
    NP "アオイ"
    EXP 5, 2                    ; Aoi, exasperated
    TEXT "もう！%%NM%%さんも手伝ってくれる？"
    PF

    NP ""
    MVB 40, 0, 60               ; the view drifts along the park
    TEXT "公園は広い。"
    TEXT "どこから探そうか。"
    PF
    MAPSEL 1, "どこを探す？"
    PUSH1
    MAPSEL_SET fountain, 1, 0, "噴水"
    PUSH1
    MAPSEL_SET bench, 2, 0, "ベンチ"
    PUSH1
    MAPSEL_SET gate, 3, 0, "門の前"
    MAPSEL_EXEC
fountain:
    PUSH 1
    GOTO searched
bench:
    PUSH 2
    GOTO searched
gate:
    PUSH 3
searched:
    SET 0, 21

    SPOT 1, 375, 700, 0, 0      ; a spot of light on the ground
    SPOT 2, 420, 640, 0, 40
    GWAIT
    CLUE 1                      ; something glints
    SEON 5, 0
    TEXT "……あった！"
    TEXT "小さな銀の鍵が、光っている。"
    PF
    SPOT 0, 0, 0, 0, 0
    ANIM 0, 1, 0                ; a star crosses the sky
    SHAKE 2, 10
    FLASH 8, 1, 255, 240, 200, 0
    GWAIT
    ANIM 1, 0, 0

    PUSHS 1                     ; keys found in earlier plays (story flag 1)
    PUSH1
    PLUS
    SET 1, 1
    PUSH 1
    ADD 0, 22                   ; keys found in this play
    RAND 2                      ; Ren's thanks, one of three
    PUSH0
    EQ
    IF other_thanks
    NP "レン"
    EXP 4, 0
    TEXT "本当に見つけてくれたんだ！"
    PF
    GOTO confess
other_thanks:
    NP "レン"
    EXP 2, 0
    TEXT "ありがとう。きみがいてよかった。"
    PF

confess:
    MENU 0                      ; no buttons over the close-up
    CUTIN 1
    MENU 3
    NP "アオイ"
    EXP 2, 2
    TEXT "ねえ、%%NM%%さん。"
    TEXT "レンのこと、どう思う？"
    PF
    SELECT2 1, "正直に答える？"
    PUSH1
    SELECT2_SET honest, 0, "気になる、と答える"
    PUSH1
    SELECT2_SET secret, 0, "まだ内緒にする"
    SELECT2_EXEC
honest:
    PUSH 1
    SET 0, 23
    NP "アオイ"
    TEXT "ふうん……そっか。応援するよ。"
    PF
    GOTO evening
secret:
    PUSH 2
    SET 0, 23
    NP "アオイ"
    TEXT "内緒かあ。じゃあ、またあとでね。"
    PF

evening:
    NP ""
    MSGWIN -2
    ERC -1, 8                   ; both leave together
    WO 1, 0, 30
    GWAIT
    BGMOFF 0
    SAVE                        ; the chapter goes on in the next ticket
