@Echo /opt/tolv/tolvh2 maps/E1M1.MAP h2.exe maps game2  
@Prompt $g
qbsp e1m1 
if errorlevel 1 goto ErrorExit
LIGHT.EXE e1m1 
if errorlevel 1 goto ErrorExit
vis -fast -level 4 e1m1 
if errorlevel 1 goto ErrorExit
copy e1m1.bsp "sub dir"
if errorlevel 1 goto ErrorExit
copy *.h? "sub dir"
del e1m1.h?
pause
cd ..
maps\h2.exe +map e1m1 
exit
:ErrorExit
@echo ERROR DETECTED. Review the log above then hit enter.
pause
