# Runs velmont-tool lint as an author does: a content root with faults and a
# listing from the assembler, then the same root mended.
# Arguments: -DTOOL=path -DWORK=dir
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/root/c001/scripts ${WORK}/root/c001/text ${WORK}/root/c001/images/bg ${WORK}/root/text)

function(expect_exit code)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL code)
    message(FATAL_ERROR "${ARGN}: exit ${rc}, expected ${code}\n${out}\n${err}")
  endif()
  set(last_out "${out}" PARENT_SCOPE)
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

function(expect_output pattern)
  if(NOT last_out MATCHES "${pattern}")
    message(FATAL_ERROR "lint printed:\n${last_out}\nexpected to match: ${pattern}")
  endif()
endfunction()

file(WRITE ${WORK}/root/c001/text/bglist.txt "\nbg_room\nbg_gone\n")
file(WRITE ${WORK}/root/c001/images/bg/bg_room.png "png")
file(WRITE ${WORK}/scene.s "; a scene with one fault\n    DRB 1, 0, 0, 0\n    DRB 5, 0, 0, 0\n    END\n")
expect_exit(0 ${TOOL} asm ${WORK}/scene.s -o ${WORK}/root/c001/scripts/scene.bin --listing ${WORK}/scene.lst)

expect_exit(1 ${TOOL} lint ${WORK}/root 1 --listing ${WORK}/scene.lst)
expect_output("c001/text/bglist.txt:3: row 2 names \"bg_gone\", but the content has no c001/images/bg/bg_gone.png")
expect_output("c001/scripts/scene.bin:16: background 5 has no row in c001/text/bglist.txt \\(4 rows\\)\n    [^\n]*scene.s:3:     DRB 5, 0, 0, 0")
if(NOT last_err MATCHES "1 script, 2 findings")
  message(FATAL_ERROR "lint summed up:\n${last_err}")
endif()

# Mended: the row names a picture that exists, the script a row that exists.
file(WRITE ${WORK}/root/c001/text/bglist.txt "\nbg_room\n")
file(WRITE ${WORK}/scene.s "    DRB 1, 0, 0, 0\n    END\n")
expect_exit(0 ${TOOL} asm ${WORK}/scene.s -o ${WORK}/root/c001/scripts/scene.bin)
expect_exit(0 ${TOOL} lint ${WORK}/root)
expect_exit(0 ${TOOL} lint ${WORK}/root c001)

expect_exit(2 ${TOOL} lint)
expect_exit(2 ${TOOL} lint ${WORK}/no-such-root)
expect_exit(2 ${TOOL} lint ${WORK}/root 7)
expect_exit(2 ${TOOL} lint ${WORK}/root x1)
expect_exit(2 ${TOOL} lint ${WORK}/root --listing ${WORK}/scene.s)
file(REMOVE_RECURSE ${WORK})
