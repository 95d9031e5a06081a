# cmake -DTOOL=<ostra-shader-parse> -DWORK=<folder> -P ShaderParseToolTest.cmake
file(MAKE_DIRECTORY ${WORK})

function(expect_run file expected_status)
  execute_process(COMMAND ${TOOL} ${file} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${file}: exit ${status}, expected ${expected_status}\n${all}")
  endif()
  foreach(text ${ARGN})
    string(FIND "${all}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${file}: output lacks \"${text}\"\n${all}")
    endif()
  endforeach()
endfunction()

file(WRITE ${WORK}/bad.shader "Shader \"Bad\" {\nSubShader {\nPass { ZTest Sometimes }\n}\n}\n")
expect_run(${WORK}/bad.shader 1 "Shader error in 'Bad': Parse error: syntax error at line 3" "rejected")

file(WRITE ${WORK}/good.shader "Shader \"Good\" {\nProperties { _Color (\"Color\", Color) = (1,0,0,1) }\n"
           "SubShader { Tags { \"Queue\" = \"Geometry\" }\nPass { Name \"base\" Color [_Color] }\n}\nFallback Off\n}\n")
expect_run(${WORK}/good.shader 0 "shader \"Good\"" "property _Color (color)" "pass \"BASE\"" "QUEUE=Geometry" "accepted")

file(WRITE ${WORK}/warned.shader "Shader \"W\" {\n#error broken here\n}\n")
expect_run(${WORK}/warned.shader 1 "Shader error in 'W': broken here at line 2" "rejected")

# A syntax error after a name longer than the parser's string block.
string(REPEAT "n" 33000 long_name)
file(WRITE ${WORK}/long.shader "Shader \"${long_name}\" { oops }\n")
expect_run(${WORK}/long.shader 1 "rejected")
