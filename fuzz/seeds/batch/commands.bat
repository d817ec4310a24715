echo on
prompt $P$G$_$L$B$Q$S$$$N
echo.
echo: %0 %1 %2 %* %% %x
if not exist "sub dir\*.pts" echo none
if /i not errorlevel 2 echo low
if exist sub?dir\x.* del /q "sub dir\x.pts" readme *.*
cd /d "sub dir"
cd
cd ..
rem a remark
:: another
cls
title t
CALL arg1 arg2
