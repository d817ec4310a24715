echo on
promÿÿÿÿG$ $Ppt$_$L$B$Q$S$$$N
echo.
e0 %1 rem a remark
:: another
cls
title t
CALL arg1c ho: %0 %1 %2 %* %% %2 %* %% %x
if not exist "sub dir\*.pts" echo nonx.pts" readme *.*
cd0/d "sub dir"
cd
Ad ..
rem a remark
:: another
cls
title t
CALL arg1c ho: %0 %1 %2 %* %% å‡õ–f not exist "sub dir\*.ˆs" echo nonx.pts" readme *.*
cd0/d "sub dir"
cd
Ad ..
rem a remark
:: another
cls
title t
CALL arg1 arg2
