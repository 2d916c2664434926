; The choices of the demo, one of each kind: an immediate choice, a confirmed
; one, a map choice with clue pictures and a question of cards. Each records
; the item picked (1, 2, 3 ...) in U flags 10 to 13, so that a run's final
; line shows the path taken. Play it with, for example:
;
;   velmont-tool run choices.bin --content ROOT --tap-on-wait \
;       --choose 1 --choose 0 --choose 1 --choose 2
;
; which ends with U flags 10..13 = 2, 1, 2, 3.

    MSGWIN -1
    TEXT "分かれ道に来た。"
    PF

    SELECT 1, "どちらへ行く？"
    PUSH1
    SELECT_SET left, 0, "左の道"
    PUSH1
    SELECT_SET right, 0, "右の道"
    PUSHU 9                         ; offered only when U flag 9 is set
    SELECT_SET hidden, 0, "隠し通路"
    SELECT_EXEC
left:
    PUSH 1
    SET 0, 10
    GOTO confirmed
right:
    PUSH 2
    SET 0, 10
    GOTO confirmed
hidden:
    PUSH 3
    SET 0, 10

confirmed:
    TEXT "大事なことを決める。"
    PF
    SELECT2 2, "本当のことを話す？", "（確認が出ます）"
    PUSH1
    SELECT2_SET tell, 0, "話す"
    PUSH1
    SELECT2_SET keep, 0, "黙っている"
    SELECT2_EXEC
tell:
    PUSH 1
    SET 0, 11
    GOTO map
keep:
    PUSH 2
    SET 0, 11

map:
    MAPSEL 1, "どこを調べる？"
    PUSH1
    MAPSEL_SET park, 1, 0, "公園"
    PUSH1
    MAPSEL_SET station, 2, 0, "駅"
    PUSH1
    MAPSEL_SET harbor, 3, 0, "港"
    MAPSEL_EXEC
park:
    PUSH 1
    SET 0, 12
    GOTO question
station:
    PUSH 2
    SET 0, 12
    GOTO question
harbor:
    PUSH 3
    SET 0, 12

question:
    SELECT3 1, "彼が本当に言いたかったことは？"
    PUSH1
    SELECT3_SET q1, 0, 1, "ありがとう"
    PUSH1
    SELECT3_SET q2, 0, 2, "また会おう", "約束の場所で"
    PUSH1
    SELECT3_SET q3, 0, 3, "ごめん", "あの日のことは", "忘れてほしい"
    SELECT3_EXEC
q1:
    PUSH 1
    SET 0, 13
    GOTO done
q2:
    PUSH 2
    SET 0, 13
    GOTO done
q3:
    PUSH 3
    SET 0, 13
done:
    TEXT "選択肢のデモはここまで。"
    PF
    END
