:top
if errorlevel 3 goto :eof
vis
goto top
exit /b 5
