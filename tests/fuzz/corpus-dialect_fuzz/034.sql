select ':x', "a:b" /* :c */ from t where a = :Data and b = :DATA -- :d
 and c = :e