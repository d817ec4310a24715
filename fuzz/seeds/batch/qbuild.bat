@echo off
qBSP  e1m1
light -extra e1m1
vis   -fast -level 4 e1m1
@copy e1m1.bsp "..\id1\maps"
@copy e1m1.pts "..\id1\maps"
pause
c:
cd "\quake"
"h2.exe" +map e1m1 -game x
