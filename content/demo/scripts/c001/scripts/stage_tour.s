; A tour of the story stage: every background transition, a pan, a picture
; fetched from the content server and one that exists nowhere, three
; characters with expressions, a choice, a question, fades, a flash, the spotlight, a cut-in and
; both kinds of animation. Play it with
;   velmont-tool run c001/scripts/stage_tour.bin --content <local root> --tap-on-wait \
;       --choose 1 --choose 1
; (add --cont-url for the download); the choice and the question leave U
; flags 20 and 21 at the items picked (2, 2 here). tests/e2e/stage checks
; its trace and screenshots.
start:
    MSGWIN -1
    DRB 1, 0, 0, 0              ; room, at once
    GWAIT
    DRB 2, 1, 0, 0              ; street over the room, 20 frames
    GWAIT
    DRB 3, 2, 0, 0              ; park: a wipe from the left, 30 frames
    GWAIT
    DRB 1, 3, 0, 0              ; room: ten-strip blind, 60 frames
    GWAIT
    DRB 4, 5, 0, 0              ; night, a larger picture filling the width, 32 frames
    GWAIT
    MVB 60, 0, 30               ; pan left while nothing waits for it
    DRB 2, 8, 0, 0              ; street: cross-fade, 24 frames
    GWAIT
    DRB 5, 1, 0, 0              ; harbor: only on the content server
    GWAIT
    DRB 6, 1, 0, 0              ; a picture nowhere: the wait ends, the harbor stays
    GWAIT
    DRC 1, 0, 8                 ; Ren on the left, fading in
    DRC 2, 1, 1                 ; Aoi in the centre
    DRC 3, 2, 3                 ; Kai on the right
    GWAIT
    EXP 2, 0                    ; Ren smiles
    EXP 5, 1                    ; Aoi blushes
    EXP 9, 2                    ; Kai grins
    NP "レン"
    TEXT "三人そろったね。"
    PF
    SELECT 1, "誰と話す？"          ; a choice over the stage
    PUSH1
    SELECT_SET talkRen, 0, "レン"
    PUSH1
    SELECT_SET talkAoi, 0, "アオイ"
    SELECT_EXEC
talkRen:
    PUSH 1
    SET 0, 20
    GOTO question
talkAoi:
    PUSH 2
    SET 0, 20
question:
    SELECT3 1, "アオイの好きな場所は？"  ; a question of cards, confirmed
    PUSH1
    SELECT3_SET placePark, 0, 1, "公園"
    PUSH1
    SELECT3_SET placeHarbor, 0, 2, "港", "夕方の"
    SELECT3_EXEC
placePark:
    PUSH 1
    SET 0, 21
    GOTO afterQuestion
placeHarbor:
    PUSH 2
    SET 0, 21
afterQuestion:
    EXP 4, 0                    ; Ren is surprised
    NP ""
    TEXT "白くなって、また戻る。"
    PF
    WO 0, 0, 30
    GWAIT
    WI 0, 0, 30
    GWAIT
    FLASH 10, 2, 255, 255, 255, 0
    GWAIT
    SPOT 1, 375, 400, 0, 0
    SPOT 2, 200, 700, 0, 30
    GWAIT
    WAIT 15, 0
    SPOT 0, 0, 0, 0, 0
    CUTIN 1
    ANIM 0, 50, 0               ; a still picture
    ANIM 2, 1, 1                ; a studio animation, looping
    GWAIT
    WAIT 30, 0
    ANIM 1, 0, 0
    ANIM 1, 0, 1
    GWAIT
    ERC 1, 8                    ; Aoi fades out
    GWAIT
    ERC -1, 0                   ; everyone else at once
    BO 1, 0, 30
    GWAIT
    ERB 0
    END
