<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UserVisibleStrings</name>
    <message>
        <source>[DisabledByPreventDowngradeDescription|Version[%1]]</source>
        <translation>A newer version (%1) of this component is already installed. It cannot be replaced by an older version.</translation>
    </message>
    <message>
        <source>[DisabledByPreventDowngradeTitle]</source>
        <translation>A newer version is installed</translation>
    </message>
</context>
</TS>
