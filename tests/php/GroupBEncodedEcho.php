<?php
// Group B, rpc/encoded: parameters arrive as positional arguments.
class GroupBEncodedEcho
{
    public function echoStructAsSimpleTypes($inputStruct)
    {
        return [
            'outputString' => $inputStruct->varString,
            'outputInteger' => $inputStruct->varInt,
            'outputFloat' => $inputStruct->varFloat,
        ];
    }

    public function echoSimpleTypesAsStruct($inputFloat, $inputInteger, $inputString)
    {
        return ['varString' => $inputString, 'varInt' => $inputInteger, 'varFloat' => $inputFloat];
    }

    public function echoNestedStruct($inputStruct) { return $inputStruct; }
    public function echoNestedArray($inputStruct) { return $inputStruct; }
}
